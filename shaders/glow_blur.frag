#version 120
// One direction of a separable Gaussian blur; run once across and once down.
uniform sampler2D source;
uniform vec2 pixelStep;      // one source pixel along the blur direction
uniform float strength;  // gain of the result; the glow's brightness

const int RADIUS = 8;
const float SIGMA = 3.5;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int i = -RADIUS; i <= RADIUS; ++i) {
        float w = exp(-float(i * i) / (2.0 * SIGMA * SIGMA));
        sum += w * texture2D(source, uv + float(i) * pixelStep).rgb;
        total += w;
    }
    gl_FragColor = vec4(strength * sum / total, 1.0);
}
