#pragma once

// Base of what a camera's image store hands its views with an update: stored-image records and
// folder nodes. A view tells them apart with dynamic_cast.
class CStoreObject {
public:
    virtual ~CStoreObject() = default;
};
