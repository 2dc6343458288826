#pragma once

namespace velmora {

struct ToolInvocationRecord;

// The slice of the store that writes activity records. Implementations are
// safe to call from any thread; both members throw on database failures.
class ToolInvocationRecording {
public:
    virtual ~ToolInvocationRecording() = default;

    virtual void insertInvocation(const ToolInvocationRecord& record) = 0;
    virtual void updateInvocation(const ToolInvocationRecord& record) = 0;
};

} // namespace velmora
