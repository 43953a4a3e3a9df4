/*
 * Draws a texture immediately as one quad: both public methods reduce to corner coordinates for
 * drawQuad, which sets the program, matrix and texture and issues the draw call before it returns.
 */
#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/textures/Texture2D.h"

namespace bolt {

void Texture2D::drawAtPoint(const Vec2& point) {
    // Pixel sizes count here as drawing units, cut to the used part: 256 wide with a _maxS of 0.75
    // covers 192.
    drawQuad(point.x, point.y, point.x + float(_pixelsWide) * _maxS, point.y + float(_pixelsHigh) * _maxT);
}

void Texture2D::drawInRect(const Rect& rect) {
    drawQuad(rect.origin.x, rect.origin.y, rect.origin.x + rect.size.width, rect.origin.y + rect.size.height);
}

// A triangle strip from client memory, outside the renderer's queues.
void Texture2D::drawQuad(float x0, float y0, float x1, float y1) {
    if (!_shaderProgram) {
        printLog("Texture2D: no program to draw texture %u with", static_cast<unsigned>(_name));
        return;
    }
    const GLfloat vertices[] = {x0, y0, x1, y0, x0, y1, x1, y1};
    // t runs against y, so the first row of pixels, at t = 0, lands on the y1 edge.
    const GLfloat coordinates[] = {0.0f, _maxT, _maxS, _maxT, 0.0f, 0.0f, _maxS, 0.0f};

    glstate::setVertexAttribMask(glstate::VERTEX_ATTRIB_FLAG_POSITION |
                                 glstate::VERTEX_ATTRIB_FLAG_TEX_COORD);
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins(
        Director::getInstance()->getMatrix(Director::MatrixStackType::MODELVIEW));
    glstate::bindTexture(_name);

    // Client-side arrays are only read as such while no vertex buffer is bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The arrays live on the stack, which works because glDrawArrays reads them before this method
    // returns.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace bolt
