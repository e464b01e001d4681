"""An sshd of a test's own on 127.0.0.1: a free port, its own host key, configuration and user
key, public keys only, the user's own account, and every session's command forced (as a shop's
ForceCommand starts the program). Never the system's sshd or its configuration."""

import os
import pwd
import shutil
import socket
import subprocess

from tmux_support import fail, skip, wait_for

SSHD = "/usr/sbin/sshd"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Sshd:
    def __init__(self, folder, force_command):
        self.folder = folder
        self.made_separation_folder = False
        for tool in ("ssh", "ssh-keygen"):
            if shutil.which(tool) is None:
                skip(f"{tool} is not installed (openssh-client)")
        if not os.path.exists(SSHD):
            skip("sshd is not installed (openssh-server)")
        if os.geteuid() == 0 and not os.path.isdir("/run/sshd"):
            # sshd running as root insists on its privilege separation folder.
            os.makedirs("/run/sshd", mode=0o755)
            self.made_separation_folder = True
        self.user = pwd.getpwuid(os.geteuid()).pw_name
        for key in ("host_key", "user_key"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f",
                            os.path.join(folder, key)], check=True)
        with open(os.path.join(folder, "user_key.pub")) as public, \
                open(os.path.join(folder, "authorized_keys"), "w") as authorized:
            authorized.write(public.read())
        self.port = free_port()
        config = os.path.join(folder, "sshd_config")
        with open(config, "w") as file:
            file.write(f"""Port {self.port}
ListenAddress 127.0.0.1
HostKey {folder}/host_key
PidFile {folder}/sshd.pid
AuthorizedKeysFile {folder}/authorized_keys
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PermitRootLogin yes
AllowUsers {self.user}
AllowTcpForwarding no
X11Forwarding no
AcceptEnv LANG
ForceCommand {force_command}
""")
        self.log = open(os.path.join(folder, "sshd.log"), "w")
        self.process = subprocess.Popen([SSHD, "-D", "-e", "-f", config], stdout=self.log,
                                        stderr=subprocess.STDOUT)
        wait_for(self.listening, "sshd to listen")

    def listening(self):
        if self.process.poll() is not None:
            with open(os.path.join(self.folder, "sshd.log")) as log:
                fail(f"sshd ended: {log.read()}")
        with socket.socket() as probe:
            return probe.connect_ex(("127.0.0.1", self.port)) == 0

    def client_arguments(self, terminal="-t"):
        """An ssh client's command line to this server: `terminal` is -t (a terminal), -tt (one
        even without a local terminal) or -T (none)."""
        return ["ssh", terminal, "-F", "/dev/null", "-p", str(self.port), "-i",
                f"{self.folder}/user_key", "-o", "BatchMode=yes", "-o",
                "StrictHostKeyChecking=no", "-o", "LogLevel=ERROR", "-o",
                f"UserKnownHostsFile={self.folder}/known_hosts", "-o", "SendEnv=LANG",
                f"{self.user}@127.0.0.1"]

    def client(self):
        """The client as a shell command that becomes the ssh process."""
        return "exec " + " ".join(self.client_arguments())

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.log.close()
        if self.made_separation_folder:
            os.rmdir("/run/sshd")
