// Start hook from the loop; see the header.
#include "framework/QtServiceStarter.h"

#include "framework/QtServiceBasePrivate.h"

QtServiceStarter::QtServiceStarter(QtServiceBasePrivate* service) : d_ptr(service) {}

void QtServiceStarter::slotStart() {
    d_ptr->startService();
}
