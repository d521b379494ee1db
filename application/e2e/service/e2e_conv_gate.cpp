#include "application/e2e/service/e2e_conv_gate.h"

#include <map>
#include <memory>

namespace vantrel {

E2eConvGate& e2eConvGateFor(const std::string& conversationId) {
  // Main-thread only, like every caller; gates hold no data, only their chain.
  static auto* gates = new std::map<std::string, std::unique_ptr<E2eConvGate>>();
  auto& g = (*gates)[conversationId];
  if (!g) g = std::make_unique<E2eConvGate>();
  return *g;
}

}  // namespace vantrel
