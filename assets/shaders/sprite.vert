#version 300 es
// Default sprite vertex shader: world-space quads (or clip-space quads for full-target draws,
// where _MatrixVP is the identity), texture coordinates and vertex colour passed on.
in vec3 a_position;
in vec2 a_texcoord;
in vec4 a_color;
uniform mat4 _MatrixVP;
out vec2 v_texcoord;
out vec4 v_color;

void main() {
    v_texcoord = a_texcoord;
    v_color = a_color;
    gl_Position = _MatrixVP * vec4(a_position, 1.0);
}
