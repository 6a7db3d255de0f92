/*
 * Names the configuration file before starting the system, then blocks on standard input until
 * "quit" or the end of input.
 */
#include "framework/myframework.h"

#include <iostream>
#include <string>

#include "framework/config.h"

int MyFramework::Init()
{
    Tovask::Config::SetFileName("config.txt");
    InitSystem();
    return 0;
}

int MyFramework::Run()
{
    std::cout << "quit to exit" << std::endl;
    std::string word;
    while (std::cin >> word) {
        if (word == "quit")
            break;
    }
    return 0;
}

int MyFramework::Fini()
{
    return FiniSystem();
}
