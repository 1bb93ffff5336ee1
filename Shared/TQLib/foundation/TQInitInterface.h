#pragma once
// Secondary base of the re-initialisable, copyable modules that register with their context.
// The modules' own operations are added with the modules; the copy helpers only need to own
// and delete clones through this base.

class TQInitInterface {
public:
    virtual ~TQInitInterface() = default;
};
