#version 300 es
// Mark merge: copies the camera target's marks; drawn with the max blend into the accumulated
// mask target, so every mark already there stays (the target drawn into is never sampled).
precision mediump float;
uniform sampler2D _MainTex;
in vec2 v_texcoord;
out vec4 fragColor;

void main() {
    float mark = texture(_MainTex, v_texcoord).r;
    fragColor = vec4(mark, mark, mark, mark);
}
