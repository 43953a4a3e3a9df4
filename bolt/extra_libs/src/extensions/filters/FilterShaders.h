/*
 * Keeps the GLSL sources as compile-time strings, one or two for each effect. Most effects are a
 * lone fragment stage that samples the sprite's texture at v_texCoord and recolours the result;
 * the straight blurs, motion blur and sharpening also have a vertex stage that works out the
 * neighbouring sample positions and passes them on as varyings. The two stages of such a pair must
 * declare those varyings alike, or the program does not link. The u_ uniforms have to be set from
 * outside: GL starts them at zero, which is neutral for brightnessFrag but turns rgbFrag black.
 */
#pragma once

// Sources of the filters' own shaders. GLProgram puts the precision header and the "BT_" uniform
// block in front of each, so they use BT_PMatrix and BT_Texture0 undeclared. Filtered sprites draw
// through quad commands, whose vertices arrive already in world space: every vertex stage here
// applies the projection only (the model-view would move the quad a second time). The filters that
// take the engine's vertex stage pair these with its projection-only position-texture-colour source.

namespace bolt {
namespace extension {
namespace filter_shaders {

// The grey value is tinted by raising red and lowering blue, so a grey of 0.5 becomes (0.6, 0.5,
// 0.4). The mix factor of 0.75 keeps a quarter of the original colour. No precision is declared
// here, so under GL ES the source depends on the header put in front of it.
inline constexpr char sepiaFrag[] = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 colour = texture2D(BT_Texture0, v_texCoord);
    float gray = dot(colour.rgb, vec3(0.299, 0.587, 0.144));
    gl_FragColor = vec4(mix(colour.rgb, gray * vec3(1.2, 1.0, 0.8), 0.75), 1.0) * v_fragmentColor;
}
)";

// The uniform holds one weight per channel, alpha included. Weights (0.2, 0.3, 0.5, 0) turn the
// colour (1.0, 0.5, 0.2) into 0.2 + 0.15 + 0.1 = 0.45 in all three channels. A fourth weight other
// than zero makes the grey depend on alpha too.
inline constexpr char grayFrag[] = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_grayParam;

void main()
{
    vec4 colour = texture2D(BT_Texture0, v_texCoord);
    float grey = dot(colour.rgba, u_grayParam);
    gl_FragColor = vec4(grey, grey, grey, colour.a) * v_fragmentColor;
}
)";

// Exposure counts in powers of two: 1 doubles the colour, -1 halves it and 0 leaves it as it is.
// Alpha stays out of the product.
inline constexpr char exposureFrag[] = R"(
#ifdef GL_ES
precision highp float;
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif
uniform float u_exposure;

void main()
{
    vec4 colour = texture2D(BT_Texture0, v_texCoord);
    gl_FragColor = vec4(colour.rgb * pow(2.0, u_exposure), colour.a);
}
)";

// Colours are stretched around middle grey: with a contrast of 2, 0.75 becomes 0.25 * 2 + 0.5 =
// 1.0 while 0.5 stays put. A contrast of 1 changes nothing and 0 gives flat grey.
inline constexpr char contrastFrag[] = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform float u_contrast;

void main()
{
    vec4 colour = texture2D(BT_Texture0, v_texCoord);
    gl_FragColor = vec4((colour.rgb - vec3(0.5)) * u_contrast + vec3(0.5), colour.a);
}
)";

// A gamma of 2 takes 0.5 down to 0.25, and one of 0.5 takes 0.25 up to 0.5; black and white stay
// fixed. The uniform must be above zero, because GLSL leaves pow undefined for a zero base with an
// exponent of zero or less.
inline constexpr char gammaFrag[] = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform float u_gamma;

void main()
{
    vec4 colour = texture2D(BT_Texture0, v_texCoord);
    gl_FragColor = vec4(pow(colour.rgb, vec3(u_gamma)), colour.a);
}
)";

// Blends between the pixel's luminance and its own colour: 0 gives grey, 1 the original, and more
// than 1 pushes away from grey. Pure red at 0.5 becomes (0.606, 0.106, 0.106). The weights add up
// to 1, so grey pixels keep their value. Under GL ES the default is lowp, which need only cover -2
// to 2; the coordinate is therefore declared highp, and the uniform should stay in that range.
inline constexpr char saturationFrag[] = R"(
#ifdef GL_ES
precision lowp float;
varying highp vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif
uniform float u_saturation;

void main()
{
    vec4 colour = texture2D(BT_Texture0, v_texCoord);
    float luminance = dot(colour.rgb, vec3(0.2125, 0.7154, 0.0721));
    gl_FragColor = vec4(mix(vec3(luminance), colour.rgb, u_saturation), colour.a);
}
)";

// The same amount is added to each colour channel, so 0.2 takes 0.5 to 0.7 and a negative value
// darkens. Alpha is passed through.
inline constexpr char brightnessFrag[] = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform float u_brightness;

void main()
{
    vec4 colour = texture2D(BT_Texture0, v_texCoord);
    gl_FragColor = vec4(colour.rgb + vec3(u_brightness), colour.a);
}
)";

// Converts the colour to brightness y and a colour plane (i, q), turns the point in that plane by
// u_hueAdjust radians and converts back. With i = 0.3, q = 0 and an adjustment of a quarter turn,
// the angle becomes -90 degrees, giving i = 0 and q = -0.3. Brightness is untouched, and greys
// barely move because their chroma is close to zero. The zero fourth components keep alpha out of
// the dot products.
inline constexpr char hueFrag[] = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform float u_hueAdjust;

const vec4 kRGBToYPrime = vec4(0.299, 0.587, 0.114, 0.0);
const vec4 kRGBToI = vec4(0.595716, -0.274453, -0.321263, 0.0);
const vec4 kRGBToQ = vec4(0.211456, -0.522591, 0.31135, 0.0);
const vec4 kYIQToR = vec4(1.0, 0.9563, 0.6210, 0.0);
const vec4 kYIQToG = vec4(1.0, -0.2721, -0.6474, 0.0);
const vec4 kYIQToB = vec4(1.0, -1.1070, 1.7046, 0.0);

void main()
{
    vec4 colour = texture2D(BT_Texture0, v_texCoord);
    float y = dot(colour, kRGBToYPrime);
    float i = dot(colour, kRGBToI);
    float q = dot(colour, kRGBToQ);
    float hue = atan(q, i) - u_hueAdjust;
    float chroma = sqrt(i * i + q * q);
    vec4 yiq = vec4(y, chroma * cos(hue), chroma * sin(hue), 0.0);
    gl_FragColor = vec4(dot(yiq, kYIQToR), dot(yiq, kYIQToG), dot(yiq, kYIQToB), colour.a);
}
)";

// The straight blurs place their fourteen side taps in the vertex stage, along the given axis.
#define BT_STRAIGHT_BLUR_VERT(STEP)                       \
    "attribute vec4 a_position;\n"                        \
    "attribute vec2 a_texCoord;\n"                        \
    "attribute vec4 a_color;\n"                           \
    "uniform float u_radius;\n"                           \
    "varying vec4 v_fragmentColor;\n"                     \
    "varying vec2 v_texCoord;\n"                          \
    "varying vec2 v_blurTexCoords[14];\n"                 \
    "void main()\n"                                       \
    "{\n"                                                 \
    "    gl_Position = BT_PMatrix * a_position;\n"        \
    "    v_fragmentColor = a_color;\n"                    \
    "    v_texCoord = a_texCoord;\n"                      \
    "    for (int i = 0; i < 7; ++i) {\n"                 \
    "        float d = u_radius / 7.0 * float(7 - i);\n"  \
    "        vec2 c = " STEP                              \
    ";\n"                                                 \
    "        v_blurTexCoords[i] = a_texCoord - c;\n"      \
    "        v_blurTexCoords[13 - i] = a_texCoord + c;\n" \
    "    }\n"                                             \
    "}\n"

// The radius is in texture coordinates and split into seven equal steps. With 0.07, entry 0 lies
// at -0.07, entry 6 at -0.01, entry 7 at +0.01 and entry 13 at +0.07, so the array runs in order
// from one side to the other. blurFrag's weights rely on that order.
inline constexpr char hBlurVert[] = BT_STRAIGHT_BLUR_VERT("vec2(d, 0.0)");
// Moves the taps along y and fills the same varyings in the same order, so blurFrag fits behind
// either stage.
inline constexpr char vBlurVert[] = BT_STRAIGHT_BLUR_VERT("vec2(0.0, d)");
#undef BT_STRAIGHT_BLUR_VERT

// The weights fall off from the centre, mirror each other (entry 0 with 13, 6 with 7) and add up
// to 1 within rounding, so an evenly coloured area keeps its brightness. Changing one weight means
// changing its mirror and rebalancing the rest.
inline constexpr char blurFrag[] = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_blurTexCoords[14];

void main()
{
    vec4 sum = vec4(0.0);
    sum += texture2D(BT_Texture0, v_blurTexCoords[0]) * 0.0044299121055113265;
    sum += texture2D(BT_Texture0, v_blurTexCoords[1]) * 0.00895781211794;
    sum += texture2D(BT_Texture0, v_blurTexCoords[2]) * 0.0215963866053;
    sum += texture2D(BT_Texture0, v_blurTexCoords[3]) * 0.0443683338718;
    sum += texture2D(BT_Texture0, v_blurTexCoords[4]) * 0.0776744219933;
    sum += texture2D(BT_Texture0, v_blurTexCoords[5]) * 0.115876621105;
    sum += texture2D(BT_Texture0, v_blurTexCoords[6]) * 0.147308056121;
    sum += texture2D(BT_Texture0, v_texCoord) * 0.159576912161;
    sum += texture2D(BT_Texture0, v_blurTexCoords[7]) * 0.147308056121;
    sum += texture2D(BT_Texture0, v_blurTexCoords[8]) * 0.115876621105;
    sum += texture2D(BT_Texture0, v_blurTexCoords[9]) * 0.0776744219933;
    sum += texture2D(BT_Texture0, v_blurTexCoords[10]) * 0.0443683338718;
    sum += texture2D(BT_Texture0, v_blurTexCoords[11]) * 0.0215963866053;
    sum += texture2D(BT_Texture0, v_blurTexCoords[12]) * 0.00895781211794;
    sum += texture2D(BT_Texture0, v_blurTexCoords[13]) * 0.0044299121055113265;
    gl_FragColor = sum;
}
)";

// Nine taps a step apart along the given axis.
#define BT_GAUSSIAN_BLUR_FRAG(AXIS)                                        \
    "#ifdef GL_ES\n"                                                       \
    "precision mediump float;\n"                                           \
    "#endif\n"                                                             \
    "varying vec4 v_fragmentColor;\n"                                      \
    "varying vec2 v_texCoord;\n"                                           \
    "uniform float u_radius;\n"                                            \
    "uniform float u_resolution;\n"                                        \
    "void main()\n"                                                        \
    "{\n"                                                                  \
    "    vec2 step = " AXIS                                                \
    " * (u_radius / u_resolution);\n"                                      \
    "    vec4 sum = vec4(0.0);\n"                                          \
    "    sum += texture2D(BT_Texture0, v_texCoord - 4.0 * step) * 0.05;\n" \
    "    sum += texture2D(BT_Texture0, v_texCoord - 3.0 * step) * 0.09;\n" \
    "    sum += texture2D(BT_Texture0, v_texCoord - 2.0 * step) * 0.12;\n" \
    "    sum += texture2D(BT_Texture0, v_texCoord - step) * 0.15;\n"       \
    "    sum += texture2D(BT_Texture0, v_texCoord) * 0.16;\n"              \
    "    sum += texture2D(BT_Texture0, v_texCoord + step) * 0.15;\n"       \
    "    sum += texture2D(BT_Texture0, v_texCoord + 2.0 * step) * 0.12;\n" \
    "    sum += texture2D(BT_Texture0, v_texCoord + 3.0 * step) * 0.09;\n" \
    "    sum += texture2D(BT_Texture0, v_texCoord + 4.0 * step) * 0.05;\n" \
    "    gl_FragColor = v_fragmentColor * sum;\n"                          \
    "}\n"

// The step is the radius divided by the resolution: 2 over 200 gives 0.01, and the outermost taps
// lie 0.04 away. The resolution must not be zero. Unlike the straight blurs, the positions are
// worked out for each fragment, so no vertex stage of its own is needed.
inline constexpr char gaussianHBlurFrag[] = BT_GAUSSIAN_BLUR_FRAG("vec2(1.0, 0.0)");
// u_resolution is a single number, so for this source it has to describe the vertical direction.
inline constexpr char gaussianVBlurFrag[] = BT_GAUSSIAN_BLUR_FRAG("vec2(0.0, 1.0)");
#undef BT_GAUSSIAN_BLUR_FRAG

inline constexpr char zoomBlurFrag[] = R"(
#ifdef GL_ES
precision highp float;
#endif
varying vec2 v_texCoord;
uniform vec2 u_blurCenter;
uniform float u_blurSize;

void main()
{
    vec2 offset = 1.0 / 100.0 * (u_blurCenter - v_texCoord) * u_blurSize;
    vec4 sum = texture2D(BT_Texture0, v_texCoord) * 0.18;
    sum += texture2D(BT_Texture0, v_texCoord + offset) * 0.15;
    sum += texture2D(BT_Texture0, v_texCoord + 2.0 * offset) * 0.12;
    sum += texture2D(BT_Texture0, v_texCoord + 3.0 * offset) * 0.09;
    sum += texture2D(BT_Texture0, v_texCoord + 4.0 * offset) * 0.05;
    sum += texture2D(BT_Texture0, v_texCoord - offset) * 0.15;
    sum += texture2D(BT_Texture0, v_texCoord - 2.0 * offset) * 0.12;
    sum += texture2D(BT_Texture0, v_texCoord - 3.0 * offset) * 0.09;
    sum += texture2D(BT_Texture0, v_texCoord - 4.0 * offset) * 0.05;
    gl_FragColor = sum;
}
)";

// The uniform is a vector in texture coordinates that gives both the direction and the spacing of
// the taps: (0.01, 0) samples up to 0.04 to either side. The positions change linearly across the
// quad, so interpolating them from the corners gives the same result as computing them for each
// fragment.
inline constexpr char motionBlurVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform vec2 u_directionalTexelStep;
varying vec2 v_texCoord;
varying vec2 v_oneStepBack;
varying vec2 v_twoStepsBack;
varying vec2 v_threeStepsBack;
varying vec2 v_fourStepsBack;
varying vec2 v_oneStepForward;
varying vec2 v_twoStepsForward;
varying vec2 v_threeStepsForward;
varying vec2 v_fourStepsForward;

void main()
{
    gl_Position = BT_PMatrix * a_position;
    v_texCoord = a_texCoord;
    v_oneStepBack = a_texCoord - u_directionalTexelStep;
    v_twoStepsBack = a_texCoord - 2.0 * u_directionalTexelStep;
    v_threeStepsBack = a_texCoord - 3.0 * u_directionalTexelStep;
    v_fourStepsBack = a_texCoord - 4.0 * u_directionalTexelStep;
    v_oneStepForward = a_texCoord + u_directionalTexelStep;
    v_twoStepsForward = a_texCoord + 2.0 * u_directionalTexelStep;
    v_threeStepsForward = a_texCoord + 3.0 * u_directionalTexelStep;
    v_fourStepsForward = a_texCoord + 4.0 * u_directionalTexelStep;
}
)";

// The centre's 0.18 and twice the 0.41 of one side add up to 1, which preserves overall
// brightness. The varyings must match motionBlurVert by name and type.
inline constexpr char motionBlurFrag[] = R"(
#ifdef GL_ES
precision highp float;
#endif
varying vec2 v_texCoord;
varying vec2 v_oneStepBack;
varying vec2 v_twoStepsBack;
varying vec2 v_threeStepsBack;
varying vec2 v_fourStepsBack;
varying vec2 v_oneStepForward;
varying vec2 v_twoStepsForward;
varying vec2 v_threeStepsForward;
varying vec2 v_fourStepsForward;

void main()
{
    vec4 sum = texture2D(BT_Texture0, v_texCoord) * 0.18;
    sum += texture2D(BT_Texture0, v_oneStepBack) * 0.15;
    sum += texture2D(BT_Texture0, v_twoStepsBack) * 0.12;
    sum += texture2D(BT_Texture0, v_threeStepsBack) * 0.09;
    sum += texture2D(BT_Texture0, v_fourStepsBack) * 0.05;
    sum += texture2D(BT_Texture0, v_oneStepForward) * 0.15;
    sum += texture2D(BT_Texture0, v_twoStepsForward) * 0.12;
    sum += texture2D(BT_Texture0, v_threeStepsForward) * 0.09;
    sum += texture2D(BT_Texture0, v_fourStepsForward) * 0.05;
    gl_FragColor = sum;
}
)";

// The width and height factors are the distances to the neighbours in texture coordinates. The
// centre gets 1 + 4s and each of the four neighbours is subtracted s times, so the total stays 1
// for any sharpness: 0.5 gives 3 and four times 0.5.
inline constexpr char sharpenVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform float u_sharpness;
uniform float u_widthFactor;
uniform float u_heightFactor;
varying vec2 v_texCoord;
varying vec2 v_leftTexCoord;
varying vec2 v_rightTexCoord;
varying vec2 v_topTexCoord;
varying vec2 v_bottomTexCoord;
varying float v_centerMultiplier;
varying float v_edgeMultiplier;

void main()
{
    gl_Position = BT_PMatrix * a_position;
    vec2 widthStep = vec2(u_widthFactor, 0.0);
    vec2 heightStep = vec2(0.0, u_heightFactor);
    v_texCoord = a_texCoord;
    v_leftTexCoord = a_texCoord - widthStep;
    v_rightTexCoord = a_texCoord + widthStep;
    v_topTexCoord = a_texCoord + heightStep;
    v_bottomTexCoord = a_texCoord - heightStep;
    v_centerMultiplier = 1.0 + 4.0 * u_sharpness;
    v_edgeMultiplier = u_sharpness;
}
)";

// In an even area of 0.4 at sharpness 0.5 the result is 1.2 - 0.8 = 0.4, unchanged. A centre of
// 0.6 among neighbours of 0.4 becomes 1.8 - 0.8 = 1.0, so differences grow.
inline constexpr char sharpenFrag[] = R"(
varying vec2 v_texCoord;
varying vec2 v_leftTexCoord;
varying vec2 v_rightTexCoord;
varying vec2 v_topTexCoord;
varying vec2 v_bottomTexCoord;
varying float v_centerMultiplier;
varying float v_edgeMultiplier;

void main()
{
    vec3 centre = texture2D(BT_Texture0, v_texCoord).rgb;
    vec3 left = texture2D(BT_Texture0, v_leftTexCoord).rgb;
    vec3 right = texture2D(BT_Texture0, v_rightTexCoord).rgb;
    vec3 top = texture2D(BT_Texture0, v_topTexCoord).rgb;
    vec4 bottom = texture2D(BT_Texture0, v_bottomTexCoord);
    vec3 rgb = centre * v_centerMultiplier - (left + right + top + bottom.rgb) * v_edgeMultiplier;
    gl_FragColor = vec4(rgb, bottom.a);
}
)";

// Works from the fragment's window position, not its texture coordinate, so the shading is tied to
// the render target and doesn't move with the sprite. Scaling x by the aspect ratio makes
// distances circular: at 800 by 600 the right edge lies at 0.5 * 800 / 600 = 0.667. The factor v
// is applied at half strength, so even a v of 0 leaves half the colour. The last two lines tone
// the result as sepiaFrag does.
inline constexpr char dropShadowFrag[] = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec2 u_resolution;

void main()
{
    vec3 rgb = texture2D(BT_Texture0, v_texCoord).rgb;
    vec2 p = gl_FragCoord.xy / u_resolution - 0.5;
    p.x *= u_resolution.x / u_resolution.y;
    float v = smoothstep(0.75, 0.75 - 0.45, length(p));
    rgb = mix(rgb, rgb * v, 0.5);
    float gray = dot(rgb, vec3(0.299, 0.587, 0.144));
    gl_FragColor = vec4(mix(rgb, gray * vec3(1.2, 1.0, 0.8), 0.75), 1.0);
}
)";

inline constexpr char testFrag[] = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture1;
uniform sampler2D u_mask;

void main()
{
    vec4 colour = texture2D(BT_Texture0, v_texCoord);
    vec4 dirt = texture2D(u_texture1, v_texCoord);
    float amount = texture2D(u_mask, v_texCoord).a;
    gl_FragColor = mix(colour, dirt, amount);
}
)";

// Each channel has its own factor: 1 keeps it, 0 removes it, and (1, 0.5, 0) turns white into
// orange.
inline constexpr char rgbFrag[] = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform float u_redAdj;
uniform float u_greenAdj;
uniform float u_blueAdj;

void main()
{
    vec4 colour = texture2D(BT_Texture0, v_texCoord);
    gl_FragColor = vec4(colour.r * u_redAdj, colour.g * u_greenAdj, colour.b * u_blueAdj, colour.a);
}
)";

// Removes a white veil whose strength d changes linearly with the vertical coordinate. A value of
// 0.6 under d = 0.2 becomes (0.6 - 0.2) / 0.8 = 0.5, and white stays white. A negative d lightens
// instead. Slope and distance must keep d below 1 over the whole sprite, as the division breaks
// down there.
inline constexpr char hazeFrag[] = R"(
#ifdef GL_ES
precision highp float;
uniform lowp float u_hazeDistance;
uniform highp float u_slope;
#else
uniform float u_hazeDistance;
uniform float u_slope;
#endif
varying vec2 v_texCoord;

void main()
{
    vec4 colour = texture2D(BT_Texture0, v_texCoord);
    float d = v_texCoord.y * u_slope + u_hazeDistance;
    gl_FragColor = (colour - d * vec4(1.0)) / (1.0 - d);
}
)";

}  // namespace filter_shaders
}  // namespace extension
}  // namespace bolt
