#version 300 es
// Text vertex shader: quads in target pixels (_MatrixVP maps them to clip space); the z of each
// vertex is its layer (0 shadow, 1 outline, 2 face), passed on instead of used as depth.
in vec3 a_position;
in vec2 a_texcoord;
in vec4 a_color;
uniform mat4 _MatrixVP;
out vec2 v_texcoord;
out vec4 v_color;
out float v_layer;

void main() {
    v_texcoord = a_texcoord;
    v_color = a_color;
    v_layer = a_position.z;
    gl_Position = _MatrixVP * vec4(a_position.xy, 0.0, 1.0);
}
