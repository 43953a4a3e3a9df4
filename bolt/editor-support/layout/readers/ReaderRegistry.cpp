/*
 * Gives the object factory a creation function for every reader class in a fixed table, so that a
 * builder holding only a class name can get hold of its reader. The table pairs the lookup name
 * with a static createInstance, and one loop passes the pairs on. In SingleNodeReader,
 * SpriteReader, Sprite3DReader and UserCameraReader that function returns the shared instance, so
 * a lookup by name and a direct getInstance call reach the same object.
 */
#include "bolt/editor-support/layout/readers/ReaderRegistry.h"

#include "bolt/editor-support/layout/readers/ArmatureNodeReader.h"
#include "bolt/editor-support/layout/readers/GameMapReader.h"
#include "bolt/editor-support/layout/readers/Node3DReader.h"
#include "bolt/editor-support/layout/readers/NodeReader.h"
#include "bolt/editor-support/layout/readers/ParticleReader.h"
#include "bolt/editor-support/layout/readers/SingleNodeReader.h"
#include "bolt/editor-support/layout/readers/Particle3DReader.h"
#include "bolt/editor-support/layout/readers/Sprite3DReader.h"
#include "bolt/editor-support/layout/readers/SpriteReader.h"
#include "bolt/editor-support/layout/readers/UserCameraReader.h"
#include "bolt/editor-support/layout/readers/widgets/ButtonReader.h"
#include "bolt/editor-support/layout/readers/widgets/CheckBoxReader.h"
#include "bolt/editor-support/layout/readers/widgets/ImageViewReader.h"
#include "bolt/editor-support/layout/readers/widgets/LayoutReader.h"
#include "bolt/editor-support/layout/readers/widgets/ListViewReader.h"
#include "bolt/editor-support/layout/readers/widgets/LoadingBarReader.h"
#include "bolt/editor-support/layout/readers/widgets/PageViewReader.h"
#include "bolt/editor-support/layout/readers/widgets/ScrollViewReader.h"
#include "bolt/editor-support/layout/readers/widgets/SliderReader.h"
#include "bolt/editor-support/layout/readers/widgets/TextAtlasReader.h"
#include "bolt/editor-support/layout/readers/widgets/TextBMFontReader.h"
#include "bolt/editor-support/layout/readers/widgets/TextFieldReader.h"
#include "bolt/editor-support/layout/readers/widgets/TextReader.h"
#include "bolt/foundation/ObjectFactory.h"

namespace studio {

// A new reader found by name needs its include above and a row in the table. The name has to match
// what the builders ask for letter by letter: class "Sprite" is looked up as "SpriteReader".
// Repeated calls register the same rows again, which leaves the first registrations in place.
void registerLayoutReaders() {
    // Taking the address of createInstance in a row also refers to that reader's object file,
    // which is what keeps the linker from dropping it.
    struct Entry {
        const char* name;
        bolt::ObjectFactory::Instance create;
    };
    // In the order of the editor's class list.
    static const Entry kReaders[] = {
        {"NodeReader", &NodeReader::createInstance},
        {"SingleNodeReader", &SingleNodeReader::createInstance},
        {"SpriteReader", &SpriteReader::createInstance},
        {"ParticleReader", &ParticleReader::createInstance},
        {"GameMapReader", &GameMapReader::createInstance},
        {"ButtonReader", &ButtonReader::createInstance},
        {"CheckBoxReader", &CheckBoxReader::createInstance},
        {"ImageViewReader", &ImageViewReader::createInstance},
        {"TextBMFontReader", &TextBMFontReader::createInstance},
        {"TextReader", &TextReader::createInstance},
        {"TextFieldReader", &TextFieldReader::createInstance},
        {"TextAtlasReader", &TextAtlasReader::createInstance},
        {"LoadingBarReader", &LoadingBarReader::createInstance},
        {"SliderReader", &SliderReader::createInstance},
        {"LayoutReader", &LayoutReader::createInstance},
        {"ScrollViewReader", &ScrollViewReader::createInstance},
        {"PageViewReader", &PageViewReader::createInstance},
        {"ListViewReader", &ListViewReader::createInstance},
        {"ArmatureNodeReader", &ArmatureNodeReader::createInstance},
        {"Node3DReader", &Node3DReader::createInstance},
        {"UserCameraReader", &UserCameraReader::createInstance},
        {"Sprite3DReader", &Sprite3DReader::createInstance},
        {"Particle3DReader", &Particle3DReader::createInstance},
    };
    bolt::ObjectFactory* factory = bolt::ObjectFactory::getInstance();
    for (const Entry& entry : kReaders) {
        // A default-constructed TypeInfo is only a carrier for the two fields. It becomes known to
        // the factory through registerType, which must therefore come after both assignments.
        bolt::ObjectFactory::TypeInfo info;
        info.className = entry.name;
        info.creationFunction = entry.create;
        factory->registerType(info);
    }
}

}  // namespace studio
