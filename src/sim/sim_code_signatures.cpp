#include "sim/sim_code_signatures.h"

#include <regex>

#include "sim/sim_model.h"

namespace ombrix {

namespace {

// The requirement form the system builds: a signing identifier and a team under Apple's anchor.
const std::regex& requirementPattern() {
    static const std::regex pattern(
        R"re(^identifier "([^"]*)" and anchor apple generic and certificate leaf\[subject\.OU\] = "([^"]*)"$)re");
    return pattern;
}

std::optional<CodeSignature> signatureOf(const SimProcessesModel::Bundle& b) {
    if (!b.signature.isSigned) {
        return std::nullopt;
    }
    std::string identifier = b.signature.identifier.value_or(b.bundleIdentifier.value_or(b.name));
    return CodeSignature{identifier, b.signature.team};
}

}  // namespace

std::optional<CodeSignature> SimCodeSignatures::signature(const std::string& bundlePath) const {
    SimModel::Transaction tx(*model_);
    const SimProcessesModel::Bundle* b = model_->processes.bundleLocked(bundlePath);
    return b ? signatureOf(*b) : std::nullopt;
}

CodeSignatureStatus SimCodeSignatures::checkValidity(const std::string& bundlePath,
                                                     const std::string& requirement,
                                                     uint32_t /*flags*/) const {
    std::smatch match;
    if (!std::regex_match(requirement, match, requirementPattern())) {
        return CodeSignatureStatus::requirementInvalid;
    }
    SimModel::Transaction tx(*model_);
    auto stored = model_->processes.bundles.find(SimProcessesModel::resolvedBundlePath(bundlePath));
    if (stored != model_->processes.bundles.end() && stored->second.validChecksLeft) {
        // A bundle that changes on disk: each check uses up one of its valid checks.
        int& left = *stored->second.validChecksLeft;
        if (left <= 0) {
            stored->second.signature.isValid = false;
        } else {
            --left;
        }
    }
    const SimProcessesModel::Bundle* b = model_->processes.bundleLocked(bundlePath);
    if (!b) {
        return CodeSignatureStatus::staticCodeNotFound;
    }
    std::optional<CodeSignature> signature = signatureOf(*b);
    if (!signature) {
        return CodeSignatureStatus::unsigned_;
    }
    if (!b->signature.isValid) {
        return CodeSignatureStatus::signatureFailed;
    }
    // Apple's own code has no team, so a team requirement never holds for it.
    if (signature->identifier != match[1].str() || signature->teamIdentifier != match[2].str()) {
        return CodeSignatureStatus::requirementFailed;
    }
    return CodeSignatureStatus::success;
}

}  // namespace ombrix
