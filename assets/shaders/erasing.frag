#version 300 es
// Erasing material: draws the sprite as the default sprite material does, except where the
// accumulated mask (an R8 target the size of the screen) is marked: there the sprite turns
// transparent, so the picture beneath shows through. _MinPos/_MaxPos give the
// screen rectangle the sprite covers (fractions of the screen), which maps each fragment to the
// mask texel above it. The mark hides the sprite in proportion (the brush's soft rim is the soft
// edge of the hole). With _IsHint = 1 the sprite glows warm and breathes with _AnimatedAlpha
// (1 at rest, lower values fade it and brighten the glow).
precision mediump float;
uniform sampler2D _MainTex;
uniform sampler2D _MaskTex;
uniform vec4 _Color;
uniform vec4 _MinPos;
uniform vec4 _MaxPos;
uniform int _IsHint;
uniform float _AnimatedAlpha;
in vec2 v_texcoord;
in vec4 v_color;
out vec4 fragColor;

void main() {
    vec4 c = texture(_MainTex, v_texcoord) * v_color * _Color;
    vec2 maskUv = mix(_MinPos.xy, _MaxPos.xy, v_texcoord);
    float mark = texture(_MaskTex, maskUv).r;
    if (_IsHint == 1) {
        float pulse = clamp(1.0 - _AnimatedAlpha, 0.0, 1.0);
        vec3 glow = vec3(1.0, 0.86, 0.42);
        c.rgb = mix(c.rgb, glow, 0.55 * pulse);
        c.a *= mix(1.0, 0.55, pulse);
    }
    c.a *= 1.0 - clamp(mark, 0.0, 1.0);
    fragColor = c;
}
