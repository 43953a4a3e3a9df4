#pragma once

#include <functional>
#include <string>

#include "bolt/3d/MeshVertexAttrib.h"
#include "bolt/3d/geometry/AABB.h"
#include "bolt/foundation/Ref.h"
#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/commands/MeshCommand.h"

namespace bolt {

class GLProgramState;
class IndexBuffer;
class MeshIndexData;
class MeshSkin;
class MeshVertexData;
class Texture2D;
class VertexBuffer;

// One drawable part of a 3D sprite: a mesh part with its texture, program state, blend function,
// visibility, optional skin and current box, and the command that draws it. The sprite queues the
// command every frame; the mesh keeps the command's material id and its culling and depth switches
// in step with what it holds.
class Mesh : public Ref {
public:
    // The skin may be null.
    static Mesh* create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin = nullptr);
    ~Mesh() override;

    // Also keeps the part's vertex data alive, which the part itself does not.
    void setIndexData(MeshIndexData* indexData);
    MeshIndexData* getIndexData() const { return _indexData; }
    void setSkin(MeshSkin* skin);
    MeshSkin* getSkin() const { return _skin; }

    void setTexture(Texture2D* texture);
    // Through the texture cache; a path that cannot be loaded clears the texture.
    void setTexture(const std::string& texturePath);
    Texture2D* getTexture() const { return _texture; }
    void setGLProgramState(GLProgramState* programState);
    GLProgramState* getGLProgramState() const { return _programState; }
    void setBlendFunc(const BlendFunc& blendFunc);
    const BlendFunc& getBlendFunc() const { return _blend; }

    // A change calls the visibility callback.
    void setVisible(bool visible);
    bool isVisible() const { return _visible; }
    void setVisibilityCallback(const std::function<void()>& callback) { _visibilityCallback = callback; }
    void setTransparent(bool transparent) { _transparent = transparent; }
    bool isTransparent() const { return _transparent; }

    const std::string& getName() const { return _name; }
    const AABB& getAABB() const { return _box; }
    MeshCommand& getMeshCommand() { return _command; }

    // The vertex data this mesh draws from; null without a part. The queries below answer 0 (an
    // empty attribute for an index out of range) when there is nothing to ask.
    MeshVertexData* getMeshVertexData() const { return _vertexData; }
    ssize_t getMeshVertexAttribCount() const;
    const MeshVertexAttrib& getMeshVertexAttribute(int index) const;
    int getVertexSizeInBytes() const;
    GLuint getVertexBufferName() const;
    GLuint getIndexBufferName() const;
    ssize_t getIndexCount() const;
    GLenum getPrimitiveType() const;
    GLenum getIndexFormat() const { return GL_UNSIGNED_SHORT; }

protected:
    Mesh();

    // The material id and the fixed render switches of the command, from what the mesh holds; a
    // mesh without texture draws with texture 0 and still gets its id, culling and depth test.
    void prepareCommand();
    // The box from the part, moved by the skin's root bone when skinned.
    void updateBox();
    // The buffers drawn from; null without a part.
    VertexBuffer* vertexBuffer() const;
    IndexBuffer* indexBuffer() const;

private:
    Texture2D* _texture = nullptr;
    MeshSkin* _skin = nullptr;
    bool _visible = true;
    bool _transparent = false;
    std::string _name;
    MeshIndexData* _indexData = nullptr;
    MeshVertexData* _vertexData = nullptr;  // retained: the part's owner
    GLProgramState* _programState = nullptr;
    MeshCommand _command;
    BlendFunc _blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    AABB _box;
    std::function<void()> _visibilityCallback;
};

}  // namespace bolt
