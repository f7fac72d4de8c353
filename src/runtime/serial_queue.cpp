#include "runtime/serial_queue.h"

namespace ombrix {

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label)), executor_(Runtime::current().makeQueueExecutor(label_)) {}

SerialQueue::~SerialQueue() = default;

}  // namespace ombrix
