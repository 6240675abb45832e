#pragma once

#include "engine/action_transports.h"

class CDialUpManager;

// The alarm engine's transports over the network services: SMTP through CSmtpConnection with a
// CMultipartMail, the system's mail submission through CMapiMail, net send through
// CNetMessenger, the camera's upload through CFtpUploader, and the program's one dial-up line,
// which must outlive the transports. The program installs the result with
// InstallActionTransports at start-up.
CActionTransports MakeNetworkTransports(CDialUpManager& dialUp);
