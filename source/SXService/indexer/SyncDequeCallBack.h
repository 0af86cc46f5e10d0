// The observer a work queue tells about its items: every item pushed, every item
// whose work is done, and every item the queue gave up on (dropped after its
// retries, or never started because the queue stopped). The progress guards
// derive from it. OnPushed runs on the producer's thread, the others on the
// thread that ran the item; never under the queue's mutex.
#pragma once

template <class T>
class CSyncDequeCallBack {
public:
    virtual ~CSyncDequeCallBack() = default;
    virtual void OnPushed(const T& item) = 0;
    virtual void OnDone(const T& item) = 0;
    // Dropped work is not done work; by default nothing is counted.
    virtual void OnDropped(const T& item) { (void)item; }
};
