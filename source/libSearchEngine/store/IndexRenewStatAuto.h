// Scope marker of one renew (an enumeration, a sync or a handled change). Markers
// count together across every thread of the process: each one that opens sets
// nRenewState of the index status block to 2; when the last open one ends, it
// raises nRenewCount by one and sets nRenewState to 4, which tells the search
// program that a new renew generation is ready. Each access opens the block anew
// and writes its words plainly. Any thread.
#pragma once

class CIndexRenewStatAuto {
public:
    CIndexRenewStatAuto();
    virtual ~CIndexRenewStatAuto();
    CIndexRenewStatAuto(const CIndexRenewStatAuto&) = delete;
    CIndexRenewStatAuto& operator=(const CIndexRenewStatAuto&) = delete;
};
