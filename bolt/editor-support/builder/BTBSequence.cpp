#include "bolt/editor-support/builder/BTBSequence.h"

namespace builder {

namespace btb_sequence_detail {

// Retains the new object before releasing the old one, so setting the held object keeps it.
template <class T>
void exchangeRetained(T*& slot, T* object) {
    if (object) object->retain();
    if (slot) slot->release();
    slot = object;
}

}  // namespace btb_sequence_detail

BTBKeyframe::~BTBKeyframe() {
    if (_object) _object->release();
}

void BTBKeyframe::setObject(bolt::Ref* object) {
    btb_sequence_detail::exchangeRetained(_object, object);
}

BTBSequence::~BTBSequence() {
    if (_callbackChannel) _callbackChannel->release();
    if (_soundChannel) _soundChannel->release();
}

void BTBSequence::setCallbackChannel(BTBSequenceProperty* channel) {
    btb_sequence_detail::exchangeRetained(_callbackChannel, channel);
}

void BTBSequence::setSoundChannel(BTBSequenceProperty* channel) {
    btb_sequence_detail::exchangeRetained(_soundChannel, channel);
}

}  // namespace builder
