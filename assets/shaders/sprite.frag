#version 300 es
// Default sprite fragment shader: the sprite's texture tinted by the renderer's colour and the
// material's _Color (white unless set).
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_texcoord;
in vec4 v_color;
out vec4 fragColor;

void main() {
    fragColor = texture(_MainTex, v_texcoord) * v_color * _Color;
}
