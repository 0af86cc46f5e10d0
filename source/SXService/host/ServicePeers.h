// The programs the indexer of the running index service talks to: the user's
// search program (a new client of its local service per use) and the service
// itself, through the service framework's stop request (queued to the main
// thread, never waited for) and the record of its own files. Any thread.
#pragma once

#include "indexer/IndexerPeers.h"

IndexerPeers MakeServicePeers();
