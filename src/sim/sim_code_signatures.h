// Code signatures of the simulated Mac's bundles. Thread-safe.
#pragma once

#include <memory>

#include "platform/code_signatures.h"

namespace ombrix {

class SimModel;

class SimCodeSignatures final : public CodeSignatures {
public:
    explicit SimCodeSignatures(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    // Empty for an unknown path or an unsigned bundle.
    std::optional<CodeSignature> signature(const std::string& bundlePath) const override;
    // A requirement not of the identifier-and-team form is refused before any bundle is looked up.
    CodeSignatureStatus checkValidity(const std::string& bundlePath, const std::string& requirement,
                                      uint32_t flags) const override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
