#version 300 es
// Text fragment shader: glyph distance fields from the atlas (0.5 + d / 2 spread, d > 0 inside)
// drawn as the face (vertex colour), the outline (_OutlineColor) or the shadow (_ShadowColor),
// by the quad's layer. _TextParams: x spread, y weight (dilation), z outline width, w shadow
// softness, all in target pixels.
precision highp float;
uniform sampler2D _MainTex;
uniform vec4 _OutlineColor;
uniform vec4 _ShadowColor;
uniform vec4 _TextParams;
in vec2 v_texcoord;
in vec4 v_color;
in float v_layer;
out vec4 fragColor;

void main() {
    float d = (texture(_MainTex, v_texcoord).r - 0.5) * 2.0 * _TextParams.x + _TextParams.y;
    if (v_layer < 0.5) {
        float soft = 1.0 + _TextParams.w;
        float a = clamp((d + _TextParams.z) / soft + 0.5, 0.0, 1.0);
        fragColor = vec4(_ShadowColor.rgb, _ShadowColor.a * a * v_color.a);
    } else if (v_layer < 1.5) {
        float a = clamp(d + _TextParams.z + 0.5, 0.0, 1.0);
        fragColor = vec4(_OutlineColor.rgb, _OutlineColor.a * a * v_color.a);
    } else {
        float a = clamp(d + 0.5, 0.0, 1.0);
        fragColor = vec4(v_color.rgb, v_color.a * a);
    }
}
