#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "bolt/3d/geometry/AABB.h"
#include "bolt/3d/model/ModelData.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/WeakRef.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/GL.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/TextureProtocol.h"

namespace bolt {

class AttachNode;
class Mesh;
class MeshIndexData;
class MeshVertexData;
class Skeleton3D;
class Texture2D;

// A scene-graph node that shows a 3D model (".obj", ".c3b" or ".c3t"): the model's meshes with
// their skins, its skeleton, child nodes and sprites, and attach nodes that follow bones. Each frame
// it culls itself against the visiting camera's frustum, brings the skeleton up to date, picks lit
// or unlit programs from the scene's lights and queues one mesh command per visible mesh.
class Sprite3D : public Node, public BlendProtocol {
public:
    using AsyncCallback = std::function<void(Sprite3D*, void*)>;

    // What an asynchronous load carries from the request to its completion on the main thread.
    struct AsyncLoadState {
        AsyncCallback callback;
        void* callbackParam = nullptr;
        bool result = false;  // written by the worker
        std::string modelPath;
        std::string fullPath;  // resolved on the main thread, which owns the file-path cache
        std::string texturePath;
        // Filled by the worker; the node and material records go to the cache when the model loads.
        std::unique_ptr<MeshDatas> meshDatas;
        std::unique_ptr<MaterialDatas> materialDatas;
        std::unique_ptr<NodeDatas> nodeDatas;
    };

    // A sprite without meshes.
    static Sprite3D* create();
    // Null when the model cannot be read or cannot be drawn as it is (see MeshVertexData::create
    // and MeshSkin::create); a failed model leaves nothing in the cache.
    static Sprite3D* create(const std::string& modelPath);
    static Sprite3D* create(const std::string& modelPath, const std::string& texturePath);

    // Reads the model on the task pool's file worker and builds the sprite on the main thread, then
    // calls back with it (autoreleased: retain it to keep it). A cached model calls back at once. A
    // model that cannot be read calls back with null and caches nothing.
    static void createAsync(const std::string& modelPath, const AsyncCallback& callback, void* callbackParam);
    static void createAsync(const std::string& modelPath, const std::string& texturePath,
                            const AsyncCallback& callback, void* callbackParam);

    ~Sprite3D() override;

    bool init() override;
    virtual bool initWithFile(const std::string& modelPath);

    // Sets the texture on every mesh (null when the path cannot be loaded).
    void setTexture(const std::string& texturePath);
    void setTexture(Texture2D* texture);

    Mesh* getMeshByIndex(int index) const;
    Mesh* getMesh() const;
    ssize_t getMeshCount() const;
    Mesh* getMeshByName(const std::string& name) const;
    Skeleton3D* getSkeleton() const { return _skeleton; }

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blend; }
    void setCullFace(GLenum cullFace);
    void setCullFaceEnabled(bool enable);
    void setLightMask(uint32_t mask) { _lightMask = mask; }
    uint32_t getLightMask() const { return _lightMask; }
    void setForceDepthWrite(bool forceDepthWrite) { _forceDepthWrite = forceDepthWrite; }
    bool isForceDepthWrite() const { return _forceDepthWrite; }

    // The box of the visible meshes in world space, rebuilt when the world transform or a mesh's
    // visibility changed.
    const AABB& getAABB() const;
    // The world box's x and y extent.
    Rect getBoundingBox() const override;

    // The attach node of the bone, made on first request (and again once the last one was taken out
    // of this sprite); null when the skeleton has no such bone.
    AttachNode* getAttachNode(const std::string& boneName);
    // Take the nodes out with their exit and cleanup handlers; they no longer follow their bones.
    void removeAttachNode(const std::string& boneName);
    void removeAllAttachNode();

    void setGLProgram(GLProgram* program) override;
    void setGLProgramState(GLProgramState* programState) override;
    // Switches depth writes on for good: an animated model must not be drawn over by its own
    // back faces.
    Action* runAction(Action* action) override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Reads the model file into the three record sets. False for an unknown extension or a file
    // that cannot be read.
    static bool readModelFile(const std::string& modelPath, NodeDatas& nodeDatas, MeshDatas& meshDatas,
                              MaterialDatas& materialDatas);

protected:
    Sprite3D();

    // Builds the sprite from the model cache's entry for the path; false when it has none.
    bool restoreFromCache(const std::string& modelPath);
    // False when a mesh or a skin of the records cannot be drawn.
    bool buildFromModelData(const NodeDatas& nodeDatas, const MeshDatas& meshDatas,
                            const MaterialDatas& materialDatas);
    // Meshes, child sprites and nodes from the records, with the skeleton made from their skeleton
    // list; shared by a fresh build and one from the cache.
    bool buildFromNodes(const NodeDatas& nodeDatas, const MaterialDatas& materialDatas);
    MeshIndexData* findMeshPart(const std::string& partId) const;
    bool buildNodeTree(const NodeData& nodeData, Node* parent, const MaterialDatas& materialDatas, bool single);
    Sprite3D* makeChildSprite(const NodeData& nodeData, const ModelData& modelData,
                              const MaterialDatas& materialDatas);
    void attachModelsToBones(const NodeData& nodeData, const MaterialDatas& materialDatas);
    // Caches what this sprite was built from (the records now belong to the cache) unless the path
    // is cached already.
    void addToCache(const std::string& modelPath, std::unique_ptr<NodeDatas> nodeDatas,
                    std::unique_ptr<MaterialDatas> materialDatas);
    // Chooses one program per vertex data from its attributes and whether lights are used.
    void assignProgramStates(bool useLight);
    void markBoxDirty() { _boxDirty = true; }
    // Empties the meshes, vertex data, skeleton and attach nodes.
    void clearModel();
    // readModelFile once the path is resolved: it touches no sprite state and no file-path cache,
    // so the file worker runs it. The kind is chosen by the path as given.
    static bool readResolvedModelFile(const std::string& modelPath, const std::string& fullPath,
                                      NodeDatas& nodeDatas, MeshDatas& meshDatas, MaterialDatas& materialDatas);
    // Completes createAsync on the main thread: builds the sprite and calls back.
    void finishAsyncLoad();

private:
    Skeleton3D* _skeleton = nullptr;
    Vector<MeshVertexData*> _vertexDatas;
    // Also children, which keep them; a script may take one out (and let it die), so the map only
    // observes, and a node that is no longer a child is not answered.
    std::unordered_map<std::string, WeakRef<AttachNode>> _attachments;
    BlendFunc _blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Vector<Mesh*> _meshes;
    mutable AABB _box;
    mutable Mat4 _worldTransformCache;
    mutable bool _boxDirty = true;
    uint32_t _lightMask = 0xFFFFFFFFu;
    bool _shaderUsesLight = false;
    bool _forceDepthWrite = false;
    AsyncLoadState _asyncLoad;
};

}  // namespace bolt
