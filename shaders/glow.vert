#version 120
// Glow passes: one quad given straight in clip space, from (-1, -1) to
// (1, 1), with its texture coordinates passed on.
void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);
}
