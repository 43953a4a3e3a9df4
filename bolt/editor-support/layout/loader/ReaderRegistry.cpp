/*
 * Feeds a fixed table of names and creation functions into the process-wide bolt::ObjectFactory,
 * so that a reader can later be made from its name alone.
 */
#include "bolt/editor-support/layout/loader/ReaderRegistry.h"

#include "bolt/editor-support/layout/readers/Node3DReader.h"
#include "bolt/editor-support/layout/readers/NodeReader.h"
#include "bolt/editor-support/layout/readers/SingleNodeReader.h"
#include "bolt/editor-support/layout/readers/UserCameraReader.h"
#include "bolt/foundation/ObjectFactory.h"

namespace studio {

void registerLayoutReaders() {
    // Both fields are plain pointers, to a string literal and a function, so the static table owns
    // nothing.
    struct Entry {
        const char* name;
        bolt::ObjectFactory::Instance create;
    };
    // In the order of the editor's class list.
    static const Entry kReaders[] = {
        {"NodeReader", &NodeReader::createInstance},
        {"SingleNodeReader", &SingleNodeReader::createInstance},
        {"Node3DReader", &Node3DReader::createInstance},
        {"UserCameraReader", &UserCameraReader::createInstance},
    };
    bolt::ObjectFactory* factory = bolt::ObjectFactory::getInstance();
    for (const Entry& entry : kReaders) {
        // A fresh TypeInfo for each entry keeps one reader's fields from carrying over to the
        // next.
        bolt::ObjectFactory::TypeInfo info;
        info.className = entry.name;
        info.creationFunction = entry.create;
        factory->registerType(info);
    }
}

}  // namespace studio
