/*
 * Ties the names used in scene files to the functions that create the matching components, by
 * building one factory type record for each name.
 */
#include "bolt/editor-support/components/SceneComponents.h"

#include "bolt/editor-support/components/ComAttribute.h"
#include "bolt/editor-support/components/ComAudio.h"
#include "bolt/editor-support/components/ComController.h"
#include "bolt/editor-support/components/ComRender.h"
#include "bolt/foundation/ObjectFactory.h"

namespace studio {

// Making a type record registers it.
void registerSceneComponents() {
    using TypeInfo = bolt::ObjectFactory::TypeInfo;
    // Each record is a temporary gone at the semicolon; only the registration done by its
    // constructor remains.
    TypeInfo("ComAttribute", &ComAttribute::createInstance);
    TypeInfo("ComRender", &ComRender::createInstance);
    TypeInfo("ComAudio", &ComAudio::createInstance);
    TypeInfo("ComController", &ComController::createInstance);
}

}  // namespace studio
