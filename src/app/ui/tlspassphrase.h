#pragma once

// The window asks for a key's passphrase in a dialog of its own when a TLS connection needs it,
// whichever thread the connection is made on.
void InstallTlsPassphraseDialog();
