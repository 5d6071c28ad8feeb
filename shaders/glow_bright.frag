#version 120
// Bright pass: keeps what is bright enough to glow, at a quarter of the
// scene's size. Four bilinear taps cover the 4 by 4 scene pixels of one
// output pixel, so a thin bright outline is not lost to the reduction; each
// tap is weighed before averaging for the same reason.
uniform sampler2D source;
uniform vec2 texel;       // one pixel of the source
uniform float threshold;  // brightest channel where the glow starts
uniform float knee;       // width of the soft ramp above the threshold

vec3 bright(vec2 uv)
{
    vec3 c = texture2D(source, uv).rgb;
    float peak = max(c.r, max(c.g, c.b));
    return c * smoothstep(threshold, threshold + knee, peak);
}

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec3 sum = bright(uv + texel * vec2(-1.0, -1.0)) + bright(uv + texel * vec2(1.0, -1.0))
             + bright(uv + texel * vec2(-1.0, 1.0)) + bright(uv + texel * vec2(1.0, 1.0));
    gl_FragColor = vec4(sum * 0.25, 1.0);
}
