<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Shellframe</name>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>数据</translation>
    </message>
    <message>
        <source>Plot</source>
        <translation>绘图</translation>
    </message>
    <message>
        <source>Analysis</source>
        <translation>分析</translation>
    </message>
    <message>
        <source>View</source>
        <translation>视图</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Apperarance</source>
        <translation>皮肤</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Line Plot</source>
        <translation>曲线图</translation>
    </message>
    <message>
        <source>Pie and polar</source>
        <translation>饼形图</translation>
    </message>
    <message>
        <source>Scatter Plot</source>
        <translation>散点图</translation>
    </message>
    <message>
        <source>Bar Plot</source>
        <translation>柱状图</translation>
    </message>
    <message>
        <source>Distributions Plot</source>
        <translation>分布图</translation>
    </message>
    <message>
        <source>Heatmap plot</source>
        <translation>热图</translation>
    </message>
    <message>
        <source>SNS plot</source>
        <translation>Serborn画图</translation>
    </message>
    <message>
        <source>Frequency Plot</source>
        <translation>频谱图</translation>
    </message>
    <message>
        <source>3D plot</source>
        <translation>三维图</translation>
    </message>
    <message>
        <source>New Project</source>
        <translation>新建项目</translation>
    </message>
    <message>
        <source>Open Project</source>
        <translation>打开项目</translation>
    </message>
    <message>
        <source>Save Project</source>
        <translation>保存项目</translation>
    </message>
    <message>
        <source>Save Project as</source>
        <translation>项目另存为</translation>
    </message>
    <message>
        <source>Recent Project</source>
        <translation>最近打开的...</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>新建文件夹</translation>
    </message>
    <message>
        <source>Export Results</source>
        <translation>导出数据</translation>
    </message>
    <message>
        <source>Export Figure</source>
        <translation>导出图片</translation>
    </message>
    <message>
        <source>auto gc</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>New Table</source>
        <translation>新建表格</translation>
    </message>
    <message>
        <source>Open Table</source>
        <translation>打开表格</translation>
    </message>
    <message>
        <source>View Data</source>
        <translation>数据预览</translation>
    </message>
    <message>
        <source>Import Data</source>
        <translation>导入数据</translation>
    </message>
    <message>
        <source>Merge Result</source>
        <translation>合并结果</translation>
    </message>
    <message>
        <source>Custom Plot</source>
        <translation>自定义绘图</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>曲线图</translation>
    </message>
    <message>
        <source>Stacked Line Y offset</source>
        <translation>Y-offset 曲线图</translation>
    </message>
    <message>
        <source>Stack Plot</source>
        <translation>堆叠图</translation>
    </message>
    <message>
        <source>Stem Plot</source>
        <translation>支杆图</translation>
    </message>
    <message>
        <source>Pie</source>
        <translation>饼形图</translation>
    </message>
    <message>
        <source>Line twinxy</source>
        <translation>X/Y辅助轴曲线</translation>
    </message>
    <message>
        <source>Line shareX</source>
        <translation>共X轴曲线</translation>
    </message>
    <message>
        <source>Error Band</source>
        <translation>误差带图</translation>
    </message>
    <message>
        <source>Line + Hist</source>
        <translation>曲线图+直方图</translation>
    </message>
    <message>
        <source>Regression Plot</source>
        <translation>回归曲线图</translation>
    </message>
    <message>
        <source>Scatter</source>
        <translation>散点图</translation>
    </message>
    <message>
        <source>Scatter+Colormap+Bubble</source>
        <translation>彩色气泡散点图</translation>
    </message>
    <message>
        <source>Scatter + Label</source>
        <translation>标签散点图</translation>
    </message>
    <message>
        <source>Scatter + Histogram</source>
        <translation>散点图+直方图</translation>
    </message>
    <message>
        <source>Scatter+kde+Histogram</source>
        <translation>密度散点图+直方图</translation>
    </message>
    <message>
        <source>Scatter+ConfidenceEllipse</source>
        <translation>散点图+置信区间</translation>
    </message>
    <message>
        <source>Column</source>
        <translation>柱状图</translation>
    </message>
    <message>
        <source>Bar</source>
        <translation>条形图</translation>
    </message>
    <message>
        <source>Stacked Column</source>
        <translation>堆叠柱状图</translation>
    </message>
    <message>
        <source>Stacked Bar</source>
        <translation>堆叠条形图</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation>直方图</translation>
    </message>
    <message>
        <source>HistogramWeighted</source>
        <translation>加权直方图</translation>
    </message>
    <message>
        <source>Smoothdensity</source>
        <translation>核密度分布</translation>
    </message>
    <message>
        <source>Fiddlechart</source>
        <translation>小提琴图</translation>
    </message>
    <message>
        <source>Quartilechart</source>
        <translation>箱型图</translation>
    </message>
    <message>
        <source>Spikechart</source>
        <translation>事件图</translation>
    </message>
    <message>
        <source>hist frame</source>
        <translation>时间序列直方图</translation>
    </message>
    <message>
        <source>Hist2D</source>
        <translation>2D直方图</translation>
    </message>
    <message>
        <source>PcolorMesh</source>
        <translation>colormesh热力图</translation>
    </message>
    <message>
        <source>Heatmap</source>
        <translation>热图</translation>
    </message>
    <message>
        <source>Image show</source>
        <translation>显示图像</translation>
    </message>
    <message>
        <source>Contour</source>
        <translation>地形图</translation>
    </message>
    <message>
        <source>Contour fill</source>
        <translation>地形图(填充)</translation>
    </message>
    <message>
        <source>distributions</source>
        <translation>数据分布</translation>
    </message>
    <message>
        <source>SNS_fiddlechart</source>
        <translation>seaborn 小提琴图</translation>
    </message>
    <message>
        <source>PairPlot</source>
        <translation>两两关系图</translation>
    </message>
    <message>
        <source>psd plot</source>
        <translation>功率谱密度</translation>
    </message>
    <message>
        <source>Line 3D</source>
        <translation>3D曲线图</translation>
    </message>
    <message>
        <source>Scatter 3D</source>
        <translation>三维散点图</translation>
    </message>
    <message>
        <source>Wireframe 3D</source>
        <translation>3D 线框图</translation>
    </message>
    <message>
        <source>Surface 3D</source>
        <translation>3D 曲面图</translation>
    </message>
    <message>
        <source>Bar3D</source>
        <translation>3D 柱状图</translation>
    </message>
    <message>
        <source>Currve Fitting</source>
        <translation>拟合工具箱</translation>
    </message>
    <message>
        <source>Cluster</source>
        <translation>聚类工具箱</translation>
    </message>
    <message>
        <source>Vazizude ToolBox</source>
        <translation>纳米孔工具箱</translation>
    </message>
    <message>
        <source>Cascade Show</source>
        <translation>级联显示</translation>
    </message>
    <message>
        <source>TileSub Show</source>
        <translation>平铺显示</translation>
    </message>
    <message>
        <source>Minimized Show</source>
        <translation>最小化显示</translation>
    </message>
    <message>
        <source>Normal Show</source>
        <translation>窗口显示</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>英文</translation>
    </message>
    <message>
        <source>Set Plot Style</source>
        <translation>设置绘图风格</translation>
    </message>
    <message>
        <source>Open Test Model</source>
        <translation>打开内置模型</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>ImportFile</source>
        <translation>导入文件</translation>
    </message>
    <message>
        <source>Import Table</source>
        <translation>导入表格</translation>
    </message>
    <message>
        <source>View fitted Signal</source>
        <translation>预览拟合信号</translation>
    </message>
    <message>
        <source>Drop fitted Signal</source>
        <translation>删除拟合信号数据</translation>
    </message>
    <message>
        <source>To CSV</source>
        <translation>导出CSV</translation>
    </message>
    <message>
        <source>To Excel</source>
        <translation>导出Excel</translation>
    </message>
    <message>
        <source>To Matlab file</source>
        <translation>导出MatlabFile</translation>
    </message>
    <message>
        <source>To TvnTable</source>
        <translation>导出为TVN表格</translation>
    </message>
    <message>
        <source>Import TVNfig</source>
        <translation>导入TVN图片</translation>
    </message>
    <message>
        <source>Import Figure Folder</source>
        <translation>导入TVN图片文件夹</translation>
    </message>
    <message>
        <source>DeleteCurrent</source>
        <translation>删除当前项</translation>
    </message>
    <message>
        <source>DeleteChecked</source>
        <translation>删除选择项</translation>
    </message>
    <message>
        <source>DeleteAll</source>
        <translation>删除所有</translation>
    </message>
    <message>
        <source>DeleteFolder</source>
        <translation>删除文件夹</translation>
    </message>
    <message>
        <source>DeleteAllFolder</source>
        <translation>删除所有文件夹</translation>
    </message>
    <message>
        <source>ExpandAall</source>
        <translation>展开所有</translation>
    </message>
    <message>
        <source>CollapseAll</source>
        <translation>折叠所有</translation>
    </message>
    <message>
        <source>Export Table Folder</source>
        <translation>导出为TVN表格文件夹</translation>
    </message>
    <message>
        <source>Export Figure Folder</source>
        <translation>导出TVN图片文件夹</translation>
    </message>
    <message>
        <source>Export Data Folder</source>
        <translation>导出数据表格</translation>
    </message>
</context>
<context>
    <name>Tracebench</name>
    <message>
        <source>Save music file</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tracewindow</name>
    <message>
        <source>ToMusic </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tarvena</name>
    <message>
        <source>Alert</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Updata</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>connection failed</source>
        <translation>网络连接失败！</translation>
    </message>
    <message>
        <source>The current version is the latest!</source>
        <translation>当前版本为最新版本！</translation>
    </message>
    <message>
        <source>Load Build in Test Model</source>
        <translation>打开内置模型</translation>
    </message>
    <message>
        <source>Load Project will delete current data, please confirm!)</source>
        <translation>载入新的模型将删除当前所有数据！</translation>
    </message>
</context>
<context>
    <name>TracePlot</name>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
</context>
</TS>
