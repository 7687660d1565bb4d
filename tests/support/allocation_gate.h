// Memory the program asks for through the C++ heap (operator new) can be
// refused from the n-th request on, to show that a run needs none of it or
// reports its lack.  The replacement operator new that asks the gate is
// linked into the unit-test program (failing_new.cpp).  Requests made while
// the gate is paused, by the test's own in-memory platform, are not counted.
#pragma once

namespace soucet::test {

struct AllocationGate {
    inline static bool armed = false;
    inline static long failFrom = 0;
    inline static long requests = 0;  // counted while armed and not paused
    inline static int paused = 0;

    // Refuses requests from the `from`-th (0-based) on until disarmed.
    static void arm(long from) {
        armed = true;
        failFrom = from;
        requests = 0;
    }
    static void disarm() { armed = false; }

    // Whether the request being made is to be refused; counts it.
    static bool refuse() {
        if (!armed || paused > 0) {
            return false;
        }
        return requests++ >= failFrom;
    }
};

// Pauses the gate for its lifetime.
class AllocationPause {
public:
    AllocationPause() { ++AllocationGate::paused; }
    ~AllocationPause() { --AllocationGate::paused; }
    AllocationPause(const AllocationPause&) = delete;
    AllocationPause& operator=(const AllocationPause&) = delete;
};

}  // namespace soucet::test
