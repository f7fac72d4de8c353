// The privacy permissions besides Accessibility: screen capture and event posting.
//
// Thread-safe. A preflight only reads; a request may show the system's prompt (the first time) and
// answers the current state.
#pragma once

namespace ombrix {

class Permissions {
public:
    virtual ~Permissions() = default;
    virtual bool preflightScreenCaptureAccess() const = 0;
    virtual bool requestScreenCaptureAccess() = 0;
    virtual bool preflightPostEventAccess() const = 0;
    virtual bool requestPostEventAccess() = 0;
};

}  // namespace ombrix
