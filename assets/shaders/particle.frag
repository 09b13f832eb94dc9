#version 300 es
// Default particle fragment shader: the particle image (a soft dot unless the material sets
// _MainTex) tinted by the particle's colour and the material's _Color.
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_texcoord;
in vec4 v_color;
out vec4 fragColor;

void main() {
    fragColor = texture(_MainTex, v_texcoord) * v_color * _Color;
}
