#pragma once

// The whole public interface of the framework.
#include "framework/appframework.h"
#include "framework/base.h"
#include "framework/circuitinterface.h"
#include "framework/config.h"
#include "framework/data.h"
#include "framework/devicemanager.h"
#include "framework/devinterface.h"
#include "framework/info.h"
#include "framework/infoitem.h"
#include "framework/keyval.h"
#include "framework/log.h"
#include "framework/myframework.h"
#include "framework/queue.h"
#include "framework/running.h"
#include "framework/singletonholder.h"
#include "framework/waitpolicy.h"
