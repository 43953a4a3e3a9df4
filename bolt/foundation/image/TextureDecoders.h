#pragma once

// All software decoders of compressed GPU formats, for the container readers that use several.
#include "bolt/foundation/image/ATITCDecoder.h"
#include "bolt/foundation/image/ETC1Decoder.h"
#include "bolt/foundation/image/PVRTCDecoder.h"
#include "bolt/foundation/image/S3TCDecoder.h"
