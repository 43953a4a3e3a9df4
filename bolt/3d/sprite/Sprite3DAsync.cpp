#include <new>

#include "bolt/3d/sprite/Sprite3D.h"
#include "bolt/3d/sprite/Sprite3DCache.h"
#include "bolt/foundation/AsyncTaskPool.h"
#include "bolt/foundation/FileUtils.h"

namespace bolt {

void Sprite3D::createAsync(const std::string& modelPath, const AsyncCallback& callback, void* callbackParam) {
    createAsync(modelPath, std::string(), callback, callbackParam);
}

void Sprite3D::createAsync(const std::string& modelPath, const std::string& texturePath,
                           const AsyncCallback& callback, void* callbackParam) {
    auto answer = [&callback, callbackParam](Sprite3D* sprite) {
        if (callback) callback(sprite, callbackParam);
    };
    auto* sprite = new (std::nothrow) Sprite3D();
    if (!sprite || !sprite->init()) {
        delete sprite;
        answer(nullptr);
        return;
    }
    if (sprite->restoreFromCache(modelPath)) {
        sprite->autorelease();
        if (!texturePath.empty()) sprite->setTexture(texturePath);
        answer(sprite);
        return;
    }

    // Until the completion runs, the load's own reference is all that keeps the sprite.
    AsyncLoadState& load = sprite->_asyncLoad;
    load.callback = callback;
    load.callbackParam = callbackParam;
    load.modelPath = modelPath;
    // A missing file is reported here, on the main thread; the worker then reads nothing and the
    // callback gets null.
    load.fullPath = FileUtils::getInstance()->fullPathOrWarn("Sprite3D", modelPath);
    load.texturePath = texturePath;
    load.materialDatas = std::make_unique<MaterialDatas>();
    load.meshDatas = std::make_unique<MeshDatas>();
    load.nodeDatas = std::make_unique<NodeDatas>();
    // The worker writes only the record sets and the result; the main thread reads them once the
    // completion has been handed over through the pool's queues.
    const bool queued = AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TASK_FILE_LOADING, [](void* param) { static_cast<Sprite3D*>(param)->finishAsyncLoad(); },
        sprite, [&load] {
            load.result = readResolvedModelFile(load.modelPath, load.fullPath, *load.nodeDatas, *load.meshDatas,
                                                *load.materialDatas);
        });
    if (!queued) {
        sprite->release();
        answer(nullptr);
    }
}

void Sprite3D::finishAsyncLoad() {
    AsyncLoadState& load = _asyncLoad;
    bool built = load.result;
    if (built) {
        clearModel();
        built = buildFromModelData(*load.nodeDatas, *load.meshDatas, *load.materialDatas);
    }
    if (built) {
        addToCache(load.modelPath, std::move(load.nodeDatas), std::move(load.materialDatas));
        if (!load.texturePath.empty()) setTexture(load.texturePath);
    }
    load.meshDatas.reset();
    load.materialDatas.reset();
    load.nodeDatas.reset();
    const AsyncCallback callback = std::move(load.callback);
    void* const callbackParam = load.callbackParam;
    if (built) {
        autorelease();
        if (callback) callback(this, callbackParam);
    } else {
        // A model that failed is neither cached nor handed over half-built.
        release();
        if (callback) callback(nullptr, callbackParam);
    }
}

}  // namespace bolt
