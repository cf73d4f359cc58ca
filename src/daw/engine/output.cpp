#include "daw/engine/output.h"

namespace tovu::daw {

OutputHandle::OutputHandle() : engine(std::make_shared<SharedEngine>()) {}

}  // namespace tovu::daw
