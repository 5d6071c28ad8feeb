#version 150 compatibility
// Colours the points that every generation pass also rasterizes.
void main()
{
    gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0);
}
