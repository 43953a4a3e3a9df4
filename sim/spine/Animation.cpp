#include "sim/spine/Animation.h"

int spCurveTimeline::frameAt(float, float* percent) const { *percent = 0; return -1; }
void spRotateTimeline::apply(spSkeleton*, float, float, std::vector<spEvent*>*, float) const {}
void spTranslateTimeline::apply(spSkeleton*, float, float, std::vector<spEvent*>*, float) const {}
void spScaleTimeline::apply(spSkeleton*, float, float, std::vector<spEvent*>*, float) const {}
void spColorTimeline::apply(spSkeleton*, float, float, std::vector<spEvent*>*, float) const {}
void spAttachmentTimeline::apply(spSkeleton*, float, float, std::vector<spEvent*>*, float) const {}
void spDrawOrderTimeline::apply(spSkeleton*, float, float, std::vector<spEvent*>*, float) const {}
void spEventTimeline::apply(spSkeleton*, float, float, std::vector<spEvent*>*, float) const {}
void spAnimation_apply(const spAnimation*, spSkeleton*, float, float, int, std::vector<spEvent*>*) {}
void spAnimation_mix(const spAnimation*, spSkeleton*, float, float, int, std::vector<spEvent*>*, float) {}
