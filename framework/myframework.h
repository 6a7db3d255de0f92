#pragma once

#include "framework/appframework.h"
#include "framework/singletonholder.h"

// The program's framework object: reads "config.txt" and runs the standard sequences.
class MyFramework : public Tovask::AppFramework {
public:
    int Init() override;
    // Reads words from standard input until "quit".
    int Run() override;
    int Fini() override;
};

// The framework object of the process: MyFrameworkHolder::Instance().
typedef Tovask::SingletonHolder<MyFramework, true> MyFrameworkHolder;
