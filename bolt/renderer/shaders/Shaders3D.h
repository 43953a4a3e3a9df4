/*
 * Holds the GLSL text of the 3D programs as inline constants, so all including sources share one
 * definition. The vertex texts pass flipped texture coordinates, colours, eye-space normals and
 * light directions to the fragment texts through varyings, whose names and types must agree in
 * both stages. The light counts size uniform and varying arrays, so both stages of a lit program
 * need the same values. The BT_ names are used undeclared and have to be declared in front of the
 * text before it is compiled. A main calls functions and reads variables of its pieces, so it
 * won't compile ahead of them.
 */
#pragma once

// Sources of the engine's 3D programs (meshes, skinned meshes, lit meshes, 3D particles). Some
// programs are put together from pieces: the skinning piece goes before the skinned vertex
// mains, the lighting pieces before the lit mains. The lit pieces expect MAX_DIRECTIONAL_LIGHT_NUM,
// MAX_POINT_LIGHT_NUM and MAX_SPOT_LIGHT_NUM to be #defined in front of them.

namespace bolt {
namespace shaders {

// Positions go straight to clip space through the combined matrix. The vertical texture coordinate
// is flipped, so 0.25 becomes 0.75; the other vertex texts here flip it the same way, and a new
// one has to follow to show the same texture upright.
inline constexpr char mesh3DVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 TextureCoordOut;

void main()
{
    gl_Position = BT_MVPMatrix * a_position;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Up to four joints per vertex. A joint's 3x4 matrix is three rows in the palette; weights after
// the first count only while every earlier one counted and they are above zero.
inline constexpr char skinningVertPiece[] = R"(
attribute vec3 a_position;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;

const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

vec4 skinRow0;
vec4 skinRow1;
vec4 skinRow2;

void addJoint(float weight, float joint)
{
    int base = int(joint) * 3;
    skinRow0 += u_matrixPalette[base] * weight;
    skinRow1 += u_matrixPalette[base + 1] * weight;
    skinRow2 += u_matrixPalette[base + 2] * weight;
}

void computeSkinRows()
{
    skinRow0 = vec4(0.0);
    skinRow1 = vec4(0.0);
    skinRow2 = vec4(0.0);
    addJoint(a_blendWeight.x, a_blendIndex.x);
    if (a_blendWeight.y > 0.0) {
        addJoint(a_blendWeight.y, a_blendIndex.y);
        if (a_blendWeight.z > 0.0) {
            addJoint(a_blendWeight.z, a_blendIndex.z);
            if (a_blendWeight.w > 0.0)
                addJoint(a_blendWeight.w, a_blendIndex.w);
        }
    }
}

vec4 skinnedPosition()
{
    vec4 p = vec4(a_position, 1.0);
    return vec4(dot(p, skinRow0), dot(p, skinRow1), dot(p, skinRow2), 1.0);
}
)";

// a_position is left to the skinning piece, which declares it as vec3; declaring it here too would
// clash. computeSkinRows must run first, as skinnedPosition reads the rows it fills. Joint 2 uses
// palette entries 6 to 8, and the last joint, 59, uses 177 to 179. Weights are not normalized, so
// they should add up to 1: a single weight of 0.5 on an identity joint would move x = 4 to 2.
inline constexpr char skinnedMesh3DVertMain[] = R"(
attribute vec2 a_texCoord;

varying vec2 TextureCoordOut;

void main()
{
    computeSkinRows();
    gl_Position = BT_MVPMatrix * skinnedPosition();
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Light positions in eye space go to the fragment as directions from the vertex.
inline constexpr char litVertPiece[] = R"(
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#if (MAX_DIRECTIONAL_LIGHT_NUM + MAX_POINT_LIGHT_NUM + MAX_SPOT_LIGHT_NUM > 0)
varying vec3 v_normal;
#endif

attribute vec2 a_texCoord;
attribute vec3 a_normal;

varying vec2 TextureCoordOut;

void passLightDirections(vec4 eyePosition)
{
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i] - eyePosition.xyz;
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)
        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - eyePosition.xyz;
#endif
}
)";

// Goes after litVertPiece, which declares the normal, the texture coordinate and the varyings. The
// eye-space position is worked out once and serves both the light directions and the projection,
// so this needs the separate BT_MVMatrix and BT_PMatrix instead of the combined one. v_normal is
// left unnormalized because interpolation changes its length anyway; lightingColor() normalizes it
// per fragment. With no lights v_normal is not declared, hence the guard around its assignment.
inline constexpr char litMesh3DVertMain[] = R"(
attribute vec4 a_position;

void main()
{
    vec4 eyePosition = BT_MVMatrix * a_position;
    passLightDirections(eyePosition);
#if (MAX_DIRECTIONAL_LIGHT_NUM + MAX_POINT_LIGHT_NUM + MAX_SPOT_LIGHT_NUM > 0)
    v_normal = BT_NormalMatrix * a_normal;
#endif
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = BT_PMatrix * eyePosition;
}
)";

// Goes after skinningVertPiece and litVertPiece.
inline constexpr char litSkinnedMesh3DVertMain[] = R"(
void main()
{
    computeSkinRows();
    vec4 eyePosition = BT_MVMatrix * skinnedPosition();
    passLightDirections(eyePosition);
#if (MAX_DIRECTIONAL_LIGHT_NUM + MAX_POINT_LIGHT_NUM + MAX_SPOT_LIGHT_NUM > 0)
    vec4 n = vec4(a_normal, 0.0);
    v_normal = BT_NormalMatrix * vec3(dot(n, skinRow0), dot(n, skinRow1), dot(n, skinRow2));
#endif
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = BT_PMatrix * eyePosition;
}
)";

// Only the projection is applied, so the particle vertices have to arrive in eye space, with any
// model and view transform already done. The colour is per vertex and reaches the fragment
// interpolated.
inline constexpr char particle3DVert[] = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

varying vec4 ColorOut;
varying vec2 TextureCoordOut;

void main()
{
    ColorOut = a_color;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = BT_PMatrix * a_position;
}
)";

// Reads no varying, so it links with a vertex text that writes TextureCoordOut. It sets no float
// precision, and GL ES has no default for floats in fragment shaders: a precision statement must
// come in front of this and the other fragment texts here.
inline constexpr char mesh3DColorFrag[] = R"(
uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// The tint multiplies all four channels: a texel (0.8, 0.4, 0.2, 1) with u_color (0.5, 1, 1, 0.5)
// gives (0.4, 0.4, 0.2, 0.5). Alpha is not multiplied into the colour here.
inline constexpr char mesh3DTextureFrag[] = R"(
varying vec2 TextureCoordOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(BT_Texture0, TextureCoordOut) * u_color;
}
)";

// Ambient plus diffuse terms of every light; lightingColor() exists only when some count is above 0.
inline constexpr char litFragPiece[] = R"(
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
uniform vec3 u_AmbientLightSourceColor;
uniform vec4 u_color;

#if (MAX_DIRECTIONAL_LIGHT_NUM + MAX_POINT_LIGHT_NUM + MAX_SPOT_LIGHT_NUM > 0)
varying vec3 v_normal;

vec3 diffuseLight(vec3 normal, vec3 toLight, vec3 lightColor, float attenuation)
{
    return lightColor * max(dot(normal, toLight), 0.0) * attenuation;
}

vec4 lightingColor()
{
    vec3 normal = normalize(v_normal);
    vec4 combined = vec4(u_AmbientLightSourceColor, 1.0);
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
        vec3 toLight = -normalize(u_DirLightSourceDirection[i] * 2.0);
        combined.rgb += diffuseLight(normal, toLight, u_DirLightSourceColor[i], 1.0);
    }
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 toLight = v_vertexToPointLightDirection[i];
        vec3 scaled = toLight * u_PointLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
        combined.rgb += diffuseLight(normal, normalize(toLight), u_PointLightSourceColor[i], attenuation);
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 toLight = v_vertexToSpotLightDirection[i];
        vec3 scaled = toLight * u_SpotLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
        vec3 toLightDirection = normalize(toLight);
        vec3 spotDirection = normalize(u_SpotLightSourceDirection[i] * 2.0);
        float spotCos = dot(spotDirection, -toLightDirection);
        attenuation = clamp(attenuation * smoothstep(u_SpotLightSourceOuterAngleCos[i],
                                                     u_SpotLightSourceInnerAngleCos[i], spotCos),
                            0.0, 1.0);
        combined.rgb += diffuseLight(normal, toLightDirection, u_SpotLightSourceColor[i], attenuation);
    }
#endif
    return combined;
}
#endif
)";

// u_color comes from litFragPiece. lightingColor() has alpha 1, so opacity is that of u_color
// alone. Its rgb is a sum with no upper limit: ambient 0.2 plus a white directional light met
// head-on gives 1.2, and a u_color of 0.5 makes that 0.6. With all counts at 0 the ambient colour
// is not used either, and u_color goes out as it is.
inline constexpr char litMesh3DColorFragMain[] = R"(
void main()
{
#if (MAX_DIRECTIONAL_LIGHT_NUM + MAX_POINT_LIGHT_NUM + MAX_SPOT_LIGHT_NUM > 0)
    gl_FragColor = u_color * lightingColor();
#else
    gl_FragColor = u_color;
#endif
}
)";

// Declares TextureCoordOut itself, as litFragPiece does not. Point and spot lights fade with the
// squared distance over the range: for range 10 (inverse 0.1) a fragment 5 away gets 1 - 0.25 =
// 0.75, and from 10 on nothing. A spot's outer cosine must be below its inner one, since
// smoothstep is undefined when its first edge is not the smaller.
inline constexpr char litMesh3DTextureFragMain[] = R"(
varying vec2 TextureCoordOut;

void main()
{
    vec4 texel = texture2D(BT_Texture0, TextureCoordOut);
#if (MAX_DIRECTIONAL_LIGHT_NUM + MAX_POINT_LIGHT_NUM + MAX_SPOT_LIGHT_NUM > 0)
    gl_FragColor = texel * u_color * lightingColor();
#else
    gl_FragColor = texel * u_color;
#endif
}
)";

// Texture, particle colour and u_color multiply, alpha included, so u_color can fade a whole
// system without touching its vertices: particle alpha 0.5 and u_color alpha 0.5 leave a quarter
// of the texel's alpha.
inline constexpr char particle3DTextureFrag[] = R"(
varying vec4 ColorOut;
varying vec2 TextureCoordOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(BT_Texture0, TextureCoordOut) * ColorOut * u_color;
}
)";

// For particles without a texture. The vertex text still writes TextureCoordOut; GLSL lets a
// fragment shader leave out a varying it doesn't read.
inline constexpr char particle3DColorFrag[] = R"(
varying vec4 ColorOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = ColorOut * u_color;
}
)";

}  // namespace shaders
}  // namespace bolt
