#version 300 es
// Black: fills the target with zero (drawn without blending).
precision mediump float;
out vec4 fragColor;

void main() { fragColor = vec4(0.0); }
