#version 150 compatibility
// Hands the four blocks of a component record through to the geometry
// shader unchanged: position and symbol id, size and texture id, rotation and
// random seed, lot number and spare values.
out vec4 recordPosition;
out vec4 recordSize;
out vec4 recordRotation;
out vec4 recordExtra;

void main()
{
    recordPosition = gl_Vertex;
    recordSize = gl_Color;
    recordRotation = gl_MultiTexCoord0;
    recordExtra = gl_MultiTexCoord1;
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
