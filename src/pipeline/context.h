#pragma once

#include "pipeline/core/event_queue.h"
#include "pipeline/core/timer.h"
#include "pipeline/stream_observer.h"

namespace ombrix {

/// The program's shared objects that a channel uses. They outlive every source.
struct PipelineContext {
    Timer& timer;
    event_queue& events;
    StreamObserver& observer;
};

}  // namespace ombrix
