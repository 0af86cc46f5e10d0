// The programs the indexer of the running index service talks to: the user's
// search program (a new client of its local service per use) and the service's own
// controller, whose "terminate" the disk guard sends (bounded by the controller's
// command wait). Any thread.
#pragma once

#include "indexer/IndexerPeers.h"

IndexerPeers MakeServicePeers();
