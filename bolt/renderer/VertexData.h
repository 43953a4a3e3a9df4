#pragma once

#include <map>

#include "bolt/foundation/Ref.h"

namespace bolt {

class VertexBuffer;

// How one vertex attribute is read from a vertex buffer.
struct VertexStreamAttribute {
    bool normalize = false;
    int offset = 0;    // bytes within a vertex
    int semantic = 0;  // the attribute location ("a_position" 0, "a_color" 1, ...)
    int type = 0;      // GL component type, e.g. GL_FLOAT
    int size = 0;      // component count

    VertexStreamAttribute() = default;
    VertexStreamAttribute(int offsetIn, int semanticIn, int typeIn, int sizeIn, bool normalizeIn = false)
        : normalize(normalizeIn), offset(offsetIn), semantic(semanticIn), type(typeIn), size(sizeIn) {}
};

// Which buffer feeds which vertex attribute, one stream per attribute location.
class VertexData : public Ref {
public:
    static VertexData* create();
    ~VertexData() override;

    // Retains the buffer; a stream already at the attribute's location is replaced (its buffer
    // released). False for a null buffer.
    bool attachStream(VertexBuffer* buffer, const VertexStreamAttribute& attribute);

    // Enables exactly the attached locations and points each at its buffer, in location order.
    void bindStreams() const;

    std::size_t getStreamCount() const { return _streams.size(); }
    // The fewest vertices any attached buffer holds (0 without streams).
    int getVertexCapacity() const;
    // Null when nothing is attached at the location.
    const VertexStreamAttribute* getStreamAttribute(int semantic) const;
    VertexBuffer* getStreamBuffer(int semantic) const;

protected:
    VertexData() = default;

    struct Stream {
        VertexBuffer* buffer;  // retained
        VertexStreamAttribute attribute;
    };
    std::map<int, Stream> _streams;
};

}  // namespace bolt
