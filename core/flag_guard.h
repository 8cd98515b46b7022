#pragma once
// Raises a re-entrancy flag for a scope and lowers it on every way out, failures
// included. The flag ends false, not at the value it had before.

namespace varonite {

class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : _flag(flag) { _flag = true; }
    ~FlagGuard() { _flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& _flag;
};

}  // namespace varonite
