#pragma once
// Scope of an autorelease pool. Nothing here is autoreleased, so the scope holds nothing.
class AAX_CAutoreleasePool {
public:
    AAX_CAutoreleasePool() = default;
    ~AAX_CAutoreleasePool() = default;
    AAX_CAutoreleasePool(const AAX_CAutoreleasePool&) = delete;
    AAX_CAutoreleasePool& operator=(const AAX_CAutoreleasePool&) = delete;
};
