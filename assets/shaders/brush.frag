#version 300 es
// Brush stamp: paints the mark (in every channel) as the brush image's coverage times the
// particle's colour, red and alpha (a particle of colour 0 paints nothing). Drawn with the max
// blend, so overlapping stamps of one stroke keep the brush's own soft edge instead of piling up
// into a hard one.
precision mediump float;
uniform sampler2D _MainTex;
in vec2 v_texcoord;
in vec4 v_color;
out vec4 fragColor;

void main() {
    float mark = texture(_MainTex, v_texcoord).a * v_color.r * v_color.a;
    fragColor = vec4(mark, mark, mark, mark);
}
