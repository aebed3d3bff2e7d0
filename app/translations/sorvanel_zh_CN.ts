<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>sorvanel::WindowTexts</name>
    <message>
        <source>Sorvanel — recognising %1</source>
        <translation>Sorvanel — 正在识别 %1</translation>
    </message>
    <message>
        <source>Sorvanel — recognising %1 (%2 of %3)</source>
        <translation>Sorvanel — 正在识别 %1（第 %2 个，共 %3 个）</translation>
    </message>
    <message>
        <source>Drop a picture here, paste one with Ctrl+V, or capture a region of the screen with Ctrl+Shift+A. Its text will appear here.</source>
        <translation>把图片拖到这里，或用 Ctrl+V 粘贴图片，或用 Ctrl+Shift+A 截取屏幕区域。识别出的文字会显示在这里。</translation>
    </message>
    <message>
        <source>Starting the local recognition service, sorvanel-service: its models take a few seconds to load.</source>
        <translation>正在启动本机识别服务 sorvanel-service：加载模型需要几秒钟。</translation>
    </message>
    <message>
        <source>The local recognition service, sorvanel-service, did not start.</source>
        <translation>本机识别服务 sorvanel-service 未能启动。</translation>
    </message>
    <message>
        <source>The local recognition service, sorvanel-service, did not start: its log is %1.</source>
        <translation>本机识别服务 sorvanel-service 未能启动，日志见 %1。</translation>
    </message>
    <message>
        <source>the pasted picture</source>
        <translation>粘贴的图片</translation>
    </message>
    <message>
        <source>the captured region</source>
        <translation>截取的区域</translation>
    </message>
    <message>
        <source>Capture a region</source>
        <translation>截取区域</translation>
    </message>
    <message>
        <source>no temporary file can be written in the runtime folder</source>
        <translation>无法在运行时文件夹中写入临时文件</translation>
    </message>
    <message>
        <source>the address is not usable</source>
        <translation>地址不可用</translation>
    </message>
    <message>
        <source>host name not found</source>
        <translation>找不到主机名</translation>
    </message>
    <message>
        <source>connection refused</source>
        <translation>连接被拒绝</translation>
    </message>
    <message>
        <source>connection timed out</source>
        <translation>连接超时</translation>
    </message>
    <message>
        <source>timed out waiting for the reply</source>
        <translation>等待回复超时</translation>
    </message>
    <message>
        <source>certificate not trusted</source>
        <translation>证书不受信任</translation>
    </message>
    <message>
        <source>certificate expired</source>
        <translation>证书已过期</translation>
    </message>
    <message>
        <source>the certificate names another host</source>
        <translation>证书对应的是另一台主机</translation>
    </message>
    <message>
        <source>secure connection failed</source>
        <translation>安全连接失败</translation>
    </message>
    <message>
        <source>connection lost</source>
        <translation>连接中断</translation>
    </message>
    <message>
        <source>transfer failed</source>
        <translation>传输失败</translation>
    </message>
    <message>
        <source>Start the local service with sorvanel-service (or bash scripts/run.sh), then try again.</source>
        <translation>请用 sorvanel-service（或 bash scripts/run.sh）启动本地服务，然后重试。</translation>
    </message>
    <message>
        <source>Check that the service runs there and that the network reaches it.</source>
        <translation>请检查该服务是否在运行，以及网络能否连到它。</translation>
    </message>
    <message>
        <source>No text found in %1.</source>
        <translation>%1 中没有找到文字。</translation>
    </message>
    <message>
        <source>%1 is not a picture this service reads (PNG, JPEG, BMP, GIF, TIFF or WebP).</source>
        <translation>%1 不是此服务能读取的图片（PNG、JPEG、BMP、GIF、TIFF 或 WebP）。</translation>
    </message>
    <message>
        <source>%1 is too large or too small: pictures of at most 10 MB, with sides of 15 to 8192 pixels and at most 40 megapixels.</source>
        <translation>%1 太大或太小：图片最大 10 MB，边长 15 到 8192 像素，总像素不超过 4000 万。</translation>
    </message>
    <message>
        <source>The service could not be reached at %1: %2. %3</source>
        <translation>无法连接到位于 %1 的服务：%2。%3</translation>
    </message>
    <message>
        <source>The service at %1 refused the keys. Set SORVANEL_API_KEY and SORVANEL_SECRET_KEY to keys it accepts.</source>
        <translation>位于 %1 的服务拒绝了密钥。请把 SORVANEL_API_KEY 和 SORVANEL_SECRET_KEY 设为它接受的密钥。</translation>
    </message>
    <message>
        <source>The service replied to %1 with error %2: %3</source>
        <translation>服务对 %1 返回了错误 %2：%3</translation>
    </message>
    <message>
        <source>The service at %1 sent no usable reply for %2.</source>
        <translation>位于 %1 的服务没有为 %2 返回可用的回复。</translation>
    </message>
    <message>
        <source>%1 could not be read: %2.</source>
        <translation>无法读取 %1：%2。</translation>
    </message>
    <message>
        <source>No pictures in the folder %1.</source>
        <translation>文件夹 %1 中没有图片。</translation>
    </message>
    <message numerus="yes">
        <source>… and %n more.</source>
        <translation>
            <numerusform>……另有 %n 项。</numerusform>
        </translation>
    </message>
    <message>
        <source>No region could be captured: %1. Take a screenshot with another tool and paste it here with Ctrl+V.</source>
        <translation>无法截取区域：%1。请用其他工具截图，再用 Ctrl+V 粘贴到这里。</translation>
    </message>
    <message>
        <source>no screenshot portal answers on the desktop bus (%1)</source>
        <translation>桌面总线上没有截图门户（portal）应答（%1）</translation>
    </message>
    <message>
        <source>the screenshot portal ended the capture</source>
        <translation>截图门户结束了截取</translation>
    </message>
    <message>
        <source>the screenshot portal&apos;s picture cannot be read (%1)</source>
        <translation>无法读取截图门户给出的图片（%1）</translation>
    </message>
    <message>
        <source>the screen cannot be read</source>
        <translation>无法读取屏幕</translation>
    </message>
    <message>
        <source>Drag over the text to recognise. Esc cancels.</source>
        <translation>拖动鼠标框住要识别的文字。按 Esc 取消。</translation>
    </message>
</context>
</TS>
