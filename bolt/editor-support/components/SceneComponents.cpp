#include "bolt/editor-support/components/SceneComponents.h"

#include "bolt/editor-support/components/ComAttribute.h"
#include "bolt/editor-support/components/ComAudio.h"
#include "bolt/editor-support/components/ComController.h"
#include "bolt/editor-support/components/ComRender.h"
#include "bolt/foundation/ObjectFactory.h"

namespace studio {

void registerSceneComponents() {
    struct Entry {
        const char* name;
        bolt::ObjectFactory::Instance create;
    };
    static const Entry kComponents[] = {
        {"ComAttribute", &ComAttribute::createInstance},
        {"ComRender", &ComRender::createInstance},
        {"ComAudio", &ComAudio::createInstance},
        {"ComController", &ComController::createInstance},
    };
    bolt::ObjectFactory* factory = bolt::ObjectFactory::getInstance();
    for (const Entry& entry : kComponents) {
        bolt::ObjectFactory::TypeInfo info;
        info.className = entry.name;
        info.creationFunction = entry.create;
        factory->registerType(info);
    }
}

}  // namespace studio
